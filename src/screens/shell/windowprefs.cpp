/*
 * Keeps the wide window's shape in memory and mirrors it to a JSON file. Setting the store picks
 * the path and loads the values; after that each setter copies them, changes one field and hands
 * the copy to apply, which compares, writes and signals.
 */
#include "screens/shell/windowprefs.h"

#include "library/userfiles.h"
#include "screens/shell/widelayout.h"
#include "store/appstore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace windowprefs {

bool knownPane(const QString &pane) {
    return pane == QLatin1String("queue") || pane == QLatin1String("lyrics");
}

QByteArray encode(const Values &values) {
    QJsonObject o;
    o.insert(QStringLiteral("sidebarCollapsed"), values.sidebarCollapsed);
    o.insert(QStringLiteral("pane"), values.pane);
    o.insert(QStringLiteral("paneWidth"), values.paneWidth);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Values decode(const QByteArray &bytes) {
    Values values;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) return values;
    const QJsonObject o = document.object();
    if (const auto v = o.value(QStringLiteral("sidebarCollapsed")); v.isBool())
        values.sidebarCollapsed = v.toBool();
    if (const auto v = o.value(QStringLiteral("pane")); v.isString() && knownPane(v.toString()))
        values.pane = v.toString();
    // Zero must not reach the clamp, which would turn "use the default" into the least width.
    // Other widths are clamped: 100 becomes 280 and 900 becomes 480.
    if (const auto v = o.value(QStringLiteral("paneWidth")); v.isDouble() && v.toDouble() > 0)
        values.paneWidth = widelayout::paneWidth(v.toDouble());
    return values;
}

} // namespace windowprefs

QObject *WindowPrefs::store() const {
    return m_store;
}

void WindowPrefs::setStore(QObject *store) {
    auto *appStore = qobject_cast<AppStore *>(store);
    if (appStore == m_store) return;
    m_store = appStore;
    // Without a store the path is empty, and apply then keeps changes in memory only.
    m_path = appStore ? appStore->dataFolder() + QStringLiteral("/window.json") : QString();
    // Starts from the defaults, so nothing carries over from an earlier store or from values set
    // before this one.
    windowprefs::Values values;
    if (!m_path.isEmpty()) {
        UserFile file(m_path);
        if (const auto bytes = file.read()) values = windowprefs::decode(*bytes);
    }
    if (!(values == m_values)) {
        // Assigned directly, not through apply, which would write back the file just read.
        m_values = values;
        Q_EMIT changed();
    }
    Q_EMIT storeChanged();
}

void WindowPrefs::setSidebarCollapsed(bool on) {
    windowprefs::Values values = m_values;
    values.sidebarCollapsed = on;
    apply(values);
}

void WindowPrefs::setPane(const QString &pane) {
    windowprefs::Values values = m_values;
    values.pane = windowprefs::knownPane(pane) ? pane : QString();
    apply(values);
}

double WindowPrefs::paneWidth() const {
    // The stored 0 stays 0 and reads as 340, so the file records that no width was chosen.
    return m_values.paneWidth > 0 ? m_values.paneWidth : widelayout::paneDefault;
}

void WindowPrefs::setPaneWidth(double width) {
    windowprefs::Values values = m_values;
    values.paneWidth = widelayout::paneWidth(width);
    apply(values);
}

void WindowPrefs::apply(const windowprefs::Values &values) {
    // Compared after clamping: at 480, a request for 500 is no change, so it neither writes nor
    // signals.
    if (values == m_values) return;
    m_values = values;
    // Written whole on each change; a change is a click or the end of a splitter drag.
    if (!m_path.isEmpty()) UserFile(m_path).write(windowprefs::encode(m_values));
    Q_EMIT changed();
}
