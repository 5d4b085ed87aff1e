#pragma once
// Which files of a recordings folder are takes this program made. Pruning deletes and the start-up
// repair rewrites only those: the user keeps edits, exports, copies and recordings of other programs
// in the same folder, under names that may well begin with "Quellor ", and none of them is ours to
// touch.
//
// A take is ours only under the name it was recorded with. Its header says so: 32-bit float stereo,
// and the program's mark, an INFO chunk whose software entry ("ISFT") names the program and whose
// title ("INAM") is the name the file was written as, without its ".wav". The mark is written with
// the header when the take is opened (a take rescued into a new file is marked with that file's
// name). A copy or a rename keeps the header but not the name: it is the user's file, and so is a
// file that another program saved again without the mark.
//
// Takes of earlier versions carry no title: a take marked with the software entry alone, or one
// made before takes were marked (known by its exact layout: the "fmt " and "fact" chunks,
// libsndfile's "PAD " filler and then the data), is ours only under the plain name the recorder
// gave a first take of its second ("Quellor yyyy-MM-dd HH-mm-ss.wav"). The names with a number the
// recorder gave to a second take of the same second are the very names a user's copy beside the
// take gets, and nothing in such a header tells them apart: those are left to the user, kept
// however large (nothing is lost by keeping a take; a copy deleted would be).
//
// Any thread; reads at most the first 4,096 bytes of a file.

#include <QByteArray>
#include <QString>

namespace quellor {

class TakeFile {
public:
    // The software entry of every take's INFO chunk (libsndfile adds its own name and version).
    static constexpr const char* kSoftwareMark = "Quellor";

    // "Quellor yyyy-MM-dd HH-mm-ss.wav", with " 2", " 3" ... before the extension when that name
    // was taken (a take rescued into a folder that held its name adds one more); the extension in
    // any case.
    static bool hasTakeName(const QString& fileName);
    // The title that marks a take written as `fileName`: the name without its ".wav".
    static QString titleFor(const QString& fileName);
    // A regular file with a take's name and a take's header whose mark names this file (or, for a
    // take of an earlier version, the plain name of a first take).
    static bool isOwnTake(const QString& path);

    // What the first bytes of a file say about who made it.
    enum class Header {
        Foreign,   // not a take's header
        Marked,    // marked by this program, with a title
        Untitled,  // marked by an earlier version, without a title
        Unmarked   // laid out as an earlier version's unmarked take
    };
    struct Mark {
        Header header = Header::Foreign;
        QString title;  // the INFO title, for Header::Marked
    };
    static Mark mark(const QByteArray& firstBytes);

    // How much of a file's start the header test reads, and the start-up repair too.
    static constexpr qint64 kHeaderWindow = 4096;
    // The little-endian 32-bit field at a byte offset of a header (the field lies within it).
    static quint32 u32At(const QByteArray& header, qint64 at);
};

}  // namespace quellor
