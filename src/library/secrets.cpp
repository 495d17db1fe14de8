#include "library/secrets.h"

#include "platform/files.h"
#include "platform/json.h"
#include "platform/secretstore.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

using SecretMap = QMap<QString, QString>;

// Missing or undecodable: an empty map. Entries that are not strings are left out.
std::optional<SecretMap> decode(const std::optional<QByteArray> &bytes) {
    if (!bytes) return std::nullopt;
    const auto doc = json::parse(*bytes);
    if (!doc || !doc->root.is_object()) return std::nullopt;
    SecretMap map;
    for (const auto field : json::Object(doc->root)) {
        std::string_view value;
        if (field.value.get_string().get(value) == simdjson::SUCCESS)
            map.insert(json::toQString(field.key), json::toQString(value));
    }
    return map;
}

QByteArray encode(const SecretMap &map) {
    json::Writer writer;
    writer.startObject();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        writer.key(it.key()).string(it.value());
    writer.endObject();
    return writer.bytes();
}

// Whole and atomic like every other file, but owner-only from before the first byte lands,
// whatever mode an older copy had.
bool writePrivately(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace

QString Secrets::service() {
    return QStringLiteral("com.aurelin.app");
}

QString Secrets::fallbackPath(const QString &dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("secrets.json"));
}

Secrets::Secrets(SecretStore &store, QString dataFolder)
    : m_store(store), m_dataFolder(std::move(dataFolder)) {}

QString Secrets::readSecret(const QString &name) const {
    // The file holds only what the store last refused, so its entry is the newer value; an
    // empty one is a removal the store has not taken yet.
    const auto map = decode(files::read(fallbackPath(m_dataFolder)));
    if (map && map->contains(name)) return map->value(name);
    const SecretLookup found = m_store.lookup(service(), name);
    if (found.status == SecretStatus::Ok) {
        if (auto text = decodeUtf8(found.data)) return *text;
    }
    return {};
}

bool Secrets::putInStore(const QString &name, const QString &value) const {
    const SecretStatus removed = m_store.remove(service(), name);
    if (value.isEmpty()) return removed != SecretStatus::Refused;
    return m_store.add(service(), name, value.toUtf8()) == SecretStatus::Ok;
}

std::optional<QMap<QString, QString>> Secrets::readFallback() const {
    const QString path = fallbackPath(m_dataFolder);
    const auto bytes = files::read(path);
    auto map = decode(bytes);
    if (!map) {
        // An unreadable file may still hold the only copy of a secret: keep its bytes.
        const bool blank = bytes && bytes->trimmed().isEmpty();
        if (!blank && QFileInfo::exists(path)) files::moveAside(path);
        map = SecretMap();
    }
    return map;
}

Secrets::Write Secrets::write(const QString &name, const QString &value) const {
    const bool stored = putInStore(name, value);
    auto map = readFallback();
    if (stored) {
        map->remove(name);
        // The store answers again: what it refused before is handed over too.
        for (const QString &other : map->keys())
            if (putInStore(other, map->value(other))) map->remove(other);
    } else {
        map->insert(name, value);
    }
    const bool recorded = writePrivately(fallbackPath(m_dataFolder), encode(*map));
    if (stored) return Write::Stored;
    return recorded ? Write::Recorded : Write::Lost;
}

bool Secrets::settle() const {
    const auto bytes = files::read(fallbackPath(m_dataFolder));
    const auto pending = decode(bytes);
    if (!pending || pending->isEmpty()) return true;
    SecretMap left = *pending;
    for (auto it = pending->cbegin(); it != pending->cend(); ++it)
        if (putInStore(it.key(), it.value())) left.remove(it.key());
    if (left != *pending) writePrivately(fallbackPath(m_dataFolder), encode(left));
    return left.isEmpty();
}
