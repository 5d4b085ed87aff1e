#include "ui/style/PhraseWrap.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace quellor {

namespace {

using Width = std::function<double(const QString&)>;

QStringList phrases(const QString& text) {
    QStringList out;
    QStringList current;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        current << word;
        const QChar last = word.back();
        if (last == QLatin1Char(',') || last == QLatin1Char(';') || last == QLatin1Char(':')) {
            out << current.join(QLatin1Char(' '));
            current.clear();
        }
    }
    if (!current.isEmpty()) out << current.join(QLatin1Char(' '));
    return out;
}

// Greedy: as many words on each line as fit.
int greedyLineCount(const QStringList& words, double room, const Width& width) {
    int lines = 0;
    QString line;
    for (const QString& word : words) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || width(longer) <= room) {
            line = longer;
        } else {
            ++lines;
            line = word;
        }
    }
    return lines + (line.isEmpty() ? 0 : 1);
}

// `words` over exactly `count` lines within `room` (a word wider than it alone on its line), as even
// as they can be: for a given total, the least sum of the lines' squared widths.
QStringList evenLines(const QStringList& words, int count, double room, const Width& width) {
    const int n = int(words.size());
    auto span = [&](int from, int to) { return words.mid(from, to - from).join(QLatin1Char(' ')); };
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // cost[k][i]: the least sum that sets the first i words on k lines; cut[k][i] where the last of
    // those lines starts.
    std::vector<std::vector<double>> cost(count + 1, std::vector<double>(n + 1, kNone));
    std::vector<std::vector<int>> cut(count + 1, std::vector<int>(n + 1, 0));
    cost[0][0] = 0;
    for (int k = 1; k <= count; ++k)
        for (int i = k; i <= n; ++i)
            for (int j = k - 1; j < i; ++j) {
                const double w = width(span(j, i));
                if (cost[k - 1][j] == kNone || (w > room && i - j > 1)) continue;
                const double sum = cost[k - 1][j] + w * w;
                if (sum < cost[k][i]) {
                    cost[k][i] = sum;
                    cut[k][i] = j;
                }
            }
    QStringList lines;
    for (int k = count, i = n; k > 0; i = cut[k][i], --k) lines.prepend(span(cut[k][i], i));
    return lines;
}

}  // namespace

QStringList phraseLines(const QString& text, double room, const Width& width) {
    const QString whole = text.simplified();
    if (whole.isEmpty()) return {};
    if (width(whole) <= room) return {whole};
    QStringList lines;
    QString line;
    auto setPhrase = [&](const QString& phrase) {
        const QStringList words = phrase.split(QLatin1Char(' '));
        lines << evenLines(words, greedyLineCount(words, room, width), room, width);
    };
    for (const QString& phrase : phrases(whole)) {
        const QString longer = line.isEmpty() ? phrase : line + QLatin1Char(' ') + phrase;
        if (width(longer) <= room) {
            line = longer;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line.clear();
        if (width(phrase) <= room) line = phrase;
        else setPhrase(phrase);
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

}  // namespace quellor
