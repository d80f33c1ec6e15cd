/*
 * Reads an ICC profile's bytes directly: header fields at fixed offsets, and the tag table after
 * the 128-byte header, which is searched for a 'desc' tag whose body is decoded by its type. be32
 * and be16 check no bounds, so every read is first checked with fits. A short or damaged profile
 * therefore gives an empty string or false instead of a read past the end.
 */
#include "platform/imaging/IccProfile.h"

#include <QtEndian>

namespace platform {

namespace {

constexpr int kHeaderSize = 128;

quint32 be32(const QByteArray& data, qint64 at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.constData() + at));
}

quint16 be16(const QByteArray& data, qint64 at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(data.constData() + at));
}

bool fits(const QByteArray& data, qint64 at, qint64 length)
{
    // Compares length with size - at instead of adding at + length, so a huge length read from the
    // file cannot overflow the sum.
    return at >= 0 && length >= 0 && at <= data.size() && length <= data.size() - at;
}

QString textDescription(const QByteArray& data, qint64 at, qint64 length)
{
    // 'desc' type: signature, 4 reserved bytes, ASCII count (with the NUL), ASCII text.
    if (length < 12) return QString();
    const quint32 count = be32(data, at + 8);
    // count includes the terminating NUL, which is cut off below. A text reaching past the tag or
    // past the profile gives nothing.
    if (count == 0 || !fits(data, at + 12, count) || count > length - 12) return QString();
    QByteArray text = data.mid(static_cast<int>(at + 12), static_cast<int>(count));
    const int nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return QString::fromLatin1(text);
}

QString localisedDescription(const QByteArray& data, qint64 at, qint64 length)
{
    // 'mluc' type: signature, reserved, record count, record size, then records of language,
    // country, length and offset (from the start of the tag) of UTF-16BE text.
    if (length < 16) return QString();
    const quint32 records = be32(data, at + 8);
    const quint32 recordSize = be32(data, at + 12);
    if (recordSize < 12) return QString();
    QString chosen;
    // The cap of 1000 keeps a huge declared record count from driving the loop over billions of
    // entries; the same cap bounds the tag-table loop.
    for (quint32 i = 0; i < records && i < 1000; ++i) {
        const qint64 record = at + 16 + static_cast<qint64>(i) * recordSize;
        if (!fits(data, record, 12) || record + 12 > at + length) break;
        const QByteArray language = data.mid(static_cast<int>(record), 2);
        const quint32 textLength = be32(data, record + 4);
        const quint32 textOffset = be32(data, record + 8);
        // A record whose text lies outside the tag is skipped, while a record header outside the
        // tag ends the loop.
        if (textOffset > length || textLength > length - textOffset || !fits(data, at + textOffset, textLength)) continue;
        QString text;
        text.reserve(static_cast<int>(textLength / 2));
        // An odd trailing byte is dropped: a textLength of 5 reads two UTF-16 units.
        for (quint32 c = 0; c + 1 < textLength; c += 2) text += QChar(be16(data, at + textOffset + c));
        while (text.endsWith(QChar(0))) text.chop(1);
        // The first record is kept until an 'en' record appears; that one replaces it and ends the
        // search.
        if (chosen.isEmpty() || language == "en") chosen = text;
        if (language == "en") break;
    }
    return chosen;
}

} // namespace

QString IccProfile::description(const QByteArray& profile)
{
    if (profile.size() < kHeaderSize + 4) return QString();
    const quint32 tagCount = be32(profile, kHeaderSize);
    for (quint32 i = 0; i < tagCount && i < 1000; ++i) {
        // Each table entry is 12 bytes: the signature, then the offset from the profile's start,
        // then the size. The first entry begins at byte 132.
        const qint64 entry = kHeaderSize + 4 + static_cast<qint64>(i) * 12;
        if (!fits(profile, entry, 12)) break;
        if (profile.mid(static_cast<int>(entry), 4) != "desc") continue;
        const qint64 offset = be32(profile, entry + 4);
        const qint64 size = be32(profile, entry + 8);
        // Only the first 'desc' entry is used; if it is out of range, the search ends without
        // trying later entries.
        if (!fits(profile, offset, size) || size < 8) return QString();
        const QByteArray type = profile.mid(static_cast<int>(offset), 4);
        if (type == "desc") return textDescription(profile, offset, size);
        if (type == "mluc") return localisedDescription(profile, offset, size);
        return QString();
    }
    return QString();
}

bool IccProfile::isProfileFor(const QByteArray& profile, Data data)
{
    // The 'acsp' signature sits at offset 36, the colour space at 16, and the declared profile
    // size at 0.
    if (profile.size() < kHeaderSize || profile.mid(36, 4) != "acsp") return false;
    const quint32 declared = be32(profile, 0);
    if (declared < static_cast<quint32>(kHeaderSize) || declared > static_cast<quint32>(profile.size())) return false;
    return profile.mid(16, 4) == (data == Data::Rgb ? QByteArray("RGB ") : QByteArray("GRAY"));
}

QString IccProfile::colorSpaceSignature(const QByteArray& profile)
{
    if (profile.size() < kHeaderSize) return QString();
    return QString::fromLatin1(profile.mid(16, 4)).trimmed();
}

} // namespace platform
