#include "catalog/songtexts.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// A length is one unit below 0x8000, or two units for longer texts; this unit is an absent text.
constexpr char16_t absentUnit = 0xFFFF;

void putLength(std::vector<char16_t> &out, qsizetype length) {
    if (length < 0)
        out.push_back(absentUnit);
    else if (length < 0x8000)
        out.push_back(char16_t(length));
    else {
        out.push_back(char16_t(0x8000 | (length >> 16)));
        out.push_back(char16_t(length & 0xFFFF));
    }
}

// -1 for an absent text.
qsizetype takeLength(const char16_t *&at) {
    const char16_t unit = *at++;
    if (unit == absentUnit) return -1;
    if (unit < 0x8000) return unit;
    return (qsizetype(unit & 0x7FFF) << 16) | qsizetype(*at++);
}

// Blocks of many songs share one allocation: one allocation per song cost about 32 bytes of
// bookkeeping each, and the small blocks kept from a decode sat between its freed temporaries
// in the heap, holding those pages too. A chunk is larger than the allocator's bound for
// mapping a block on its own (see platform/heaptuning.h), so it stays out of the heap and goes
// back to the system whole when its last holder lets go. A song kept after its catalog is
// replaced (the queue, history, a details sheet) keeps its whole chunk alive: 132 KiB, the
// texts of some 900 songs of a typical catalog.
constexpr qsizetype chunkBytes = 33 * 4096 - 64; // whole pages once the allocator's header is added
constexpr qsizetype chunkUnits = qsizetype((chunkBytes - sizeof(QArrayData)) / sizeof(char16_t));
// A larger block gets an allocation of its own instead of cutting a chunk short.
constexpr qsizetype largestPacked = chunkUnits / 8;

QString::DataPointer allocated(qsizetype units) {
    QString::DataPointer block(QTypedArrayData<char16_t>::allocate(units), units);
    Q_CHECK_PTR(block.d_ptr());
    return block;
}

// The chunk this thread packs blocks into, held until it is full or the thread ends. Slices
// already handed out are never written again; only the room after them is, and no slice
// reaches it.
class ChunkWriter {
public:
    QString::DataPointer take(qsizetype units) {
        if (units > largestPacked) return allocated(units);
        if (!m_chunk.d_ptr() || m_used + units > chunkUnits) {
            m_chunk = allocated(chunkUnits);
            m_used = 0;
        }
        QString::DataPointer slice = m_chunk; // one more holder of the chunk
        slice.setBegin(m_chunk.data() + m_used);
        slice.size = units;
        m_used += units;
        return slice;
    }

private:
    QString::DataPointer m_chunk;
    qsizetype m_used = 0;
};

QString sliceOf(const QString &block, qsizetype at, qsizetype length) {
    QString::DataPointer shared = block.data_ptr();
    shared.setBegin(shared.data() + at);
    shared.size = length;
    return QString(std::move(shared));
}

// The pool's texts in fixed chunks that are never moved or freed, so a number handed out stays
// readable without a lock while other threads add texts.
constexpr quint32 chunkBits = 12;
constexpr quint32 chunkSize = 1u << chunkBits;
constexpr quint32 chunkCount = 1u << 12; // a song holds a number in 24 bits

struct Pool {
    QMutex mutex;
    QHash<QString, quint32> numbers;
    quint32 next = 1;
    std::atomic<QString *> chunks[chunkCount] = {};

    Pool() { chunks[0] = new QString[chunkSize]; }

    quint32 intern(const QString &text) {
        if (text.isNull()) return 0;
        QMutexLocker lock(&mutex);
        const auto it = numbers.constFind(text);
        if (it != numbers.cend()) return *it;
        const quint32 number = next;
        // Some 16 million distinct texts: far beyond what the largest catalog the player takes
        // can bring, so running out is running out of memory.
        if ((number >> chunkBits) >= chunkCount) qBadAlloc();
        QString *chunk = chunks[number >> chunkBits].load(std::memory_order_relaxed);
        if (!chunk) {
            chunk = new QString[chunkSize];
            chunks[number >> chunkBits].store(chunk, std::memory_order_release);
        }
        // A copy of its own: the text may be a slice of a song's block, and the pool must not
        // keep that block (and the chunk it lies in) for the life of the process.
        const QString kept(text.constData(), text.size());
        chunk[number & (chunkSize - 1)] = kept;
        ++next;
        numbers.insert(kept, number);
        return number;
    }

    const QString &text(quint32 number) const {
        const QString *chunk = chunks[(number >> chunkBits) % chunkCount].load(std::memory_order_acquire);
        static const QString none;
        return chunk ? chunk[number & (chunkSize - 1)] : none;
    }
};

Pool &pool() {
    static Pool *p = new Pool; // lives as long as any song might
    return *p;
}

} // namespace

quint32 TextPool::intern(const QString &text) {
    return pool().intern(text);
}

quint32 TextPool::internUtf8(std::string_view utf8) {
    return pool().intern(utf8.empty() ? QString(QLatin1String(""))
                                      : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

const QString &TextPool::text(quint32 number) {
    return pool().text(number);
}

void SongTextsBuilder::clear() {
    m_texts.clear();
    m_lengths.clear();
    m_narrow = 0;
}

bool SongTextsBuilder::nextMayBeNarrow() const {
    return m_lengths.size() < Song::OwnCount && (narrowTexts >> m_lengths.size()) & 1;
}

void SongTextsBuilder::addNarrow(const auto *text, std::size_t length) {
    const std::size_t start = m_texts.size();
    m_texts.resize(start + narrowUnits(qsizetype(length)), 0);
    char *out = reinterpret_cast<char *>(m_texts.data() + start);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = char(text[i]);
    m_narrow |= quint16(1u << m_lengths.size());
    m_lengths.push_back(qsizetype(length));
}

void SongTextsBuilder::add(QStringView text) {
    if (text.isNull()) return addAbsent();
    const char16_t *units = text.utf16();
    if (nextMayBeNarrow() && std::all_of(units, units + text.size(), [](char16_t c) { return c < 0x100; }))
        return addNarrow(units, std::size_t(text.size()));
    m_texts.insert(m_texts.end(), units, units + text.size());
    m_texts.push_back(0);
    m_lengths.push_back(text.size());
}

void SongTextsBuilder::addUtf8(std::string_view utf8) {
    const std::size_t start = m_texts.size();
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    if (ascii && nextMayBeNarrow()) return addNarrow(utf8.data(), utf8.size());
    if (ascii) {
        m_texts.insert(m_texts.end(), utf8.begin(), utf8.end());
    } else {
        m_texts.resize(start + utf8.size());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar *begin = reinterpret_cast<QChar *>(m_texts.data() + start);
        QChar *end = decoder.appendToBuffer(begin, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
        m_texts.resize(start + std::size_t(end - begin));
    }
    m_lengths.push_back(qsizetype(m_texts.size() - start));
    m_texts.push_back(0);
}

void SongTextsBuilder::addAbsent() {
    m_lengths.push_back(-1);
}

QString SongTextsBuilder::finish() {
    return finishInto(true);
}

QString SongTextsBuilder::finishAlone() {
    return finishInto(false);
}

QString SongTextsBuilder::finishInto(bool packed) {
    bool any = false;
    for (const qsizetype length : m_lengths)
        any = any || length >= 0;
    if (!any) {
        clear();
        return {};
    }
    std::vector<char16_t> table;
    table.reserve(m_lengths.size() + 3);
    putLength(table, qsizetype(m_lengths.size()));
    table.push_back(m_narrow);
    for (const qsizetype length : m_lengths)
        putLength(table, length);
    const auto units = qsizetype(table.size() + m_texts.size());
    thread_local ChunkWriter chunks;
    // Written through the data pointer: a QString would copy a block that shares its chunk
    // before letting it be written.
    QString::DataPointer block = packed ? chunks.take(units) : allocated(units);
    char16_t *out = block.data();
    std::copy(table.begin(), table.end(), out);
    std::copy(m_texts.begin(), m_texts.end(), out + table.size());
    clear();
    return QString(std::move(block));
}

int ownTextCount(const QString &block) {
    if (block.isNull()) return 0;
    const char16_t *at = reinterpret_cast<const char16_t *>(block.constData());
    return int(takeLength(at));
}

namespace {

// Where text n of a block lies: its first unit, its length in characters (-1 when absent),
// and whether it is held one byte a character.
struct Located {
    qsizetype at = 0;
    qsizetype length = -1;
    bool narrow = false;
};

Located locate(const QString &block, int n) {
    if (block.isNull()) return {};
    const char16_t *begin = reinterpret_cast<const char16_t *>(block.constData());
    const char16_t *at = begin;
    const qsizetype count = takeLength(at);
    if (n < 0 || n >= count) return {};
    const char16_t narrow = *at++;
    qsizetype offset = 0;
    Located found;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype l = takeLength(at);
        const bool isNarrow = i < 16 && (narrow >> i) & 1;
        if (i < n && l >= 0) offset += isNarrow ? narrowUnits(l) : l + 1;
        if (i == n) found = {0, l, isNarrow};
    }
    found.at = qsizetype(at - begin) + offset;
    return found;
}

} // namespace

QString ownTextOf(const QString &block, int n) {
    const Located text = locate(block, n);
    if (text.length < 0) return {};
    if (!text.narrow) return sliceOf(block, text.at, text.length);
    if (text.length == 0) return QStringLiteral("");
    return QString::fromLatin1(reinterpret_cast<const char *>(block.constData() + text.at), text.length);
}

QAnyStringView ownTextView(const QString &block, int n) {
    const Located text = locate(block, n);
    if (text.length < 0) return {};
    if (text.narrow)
        return QLatin1StringView(reinterpret_cast<const char *>(block.constData() + text.at), text.length);
    return QStringView(block.constData() + text.at, text.length);
}
