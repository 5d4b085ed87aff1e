#pragma once
// Which files of a recordings folder are takes this program made. Pruning deletes and the start-up
// repair rewrites only those: the user keeps edits, exports and recordings of other programs in the
// same folder, under names that may well begin with "Quellor ", and none of them is ours to touch.
//
// A take has the name the recorder gives it and a take's header: 32-bit float stereo, and the
// program's mark, an INFO chunk whose software entry ("ISFT") names it, written with the header
// when the take is opened. A take made before takes were marked is known by its exact layout
// instead: the "fmt " and "fact" chunks, libsndfile's "PAD " filler and then the data, as the
// recorder has always written it. A file that was edited and saved again by another program keeps
// neither.
//
// Any thread; reads at most the first 4,096 bytes of a file.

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
    // A regular file with a take's name and a take's header (marked, or laid out as an unmarked
    // take of an earlier version).
    static bool isOwnTake(const QString& path);
    // The header test alone: what the first bytes of a file say about who made it.
    enum class Header { Foreign, Marked, Unmarked };
    static Header header(const QByteArray& firstBytes);

    // How much of a file's start the header test reads, and the start-up repair too.
    static constexpr qint64 kHeaderWindow = 4096;
    // The little-endian 32-bit field at a byte offset of a header (the field lies within it).
    static quint32 u32At(const QByteArray& header, qint64 at);
};

}  // namespace quellor
