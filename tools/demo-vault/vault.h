#pragma once

// Routes one request to the table, the media host or the image proxy.

#include "catalog.h"
#include "httpserver.h"
#include "rest.h"

#include <QCache>
#include <QImage>

class VaultProfile;

class DemoVault {
public:
    DemoVault(const VaultProfile &profile, int tracks, quint64 seed);

    // Called once the port is known: rows with full addresses point at it.
    void setBaseUrl(const QString &base) { m_catalog.setBaseUrl(base); }
    // Every answer of the table is held back this long, as a far-away archive's would be.
    void setLatency(int ms) { m_latencyMs = ms; }
    HttpResponse handle(const HttpRequest &request);

private:
    HttpResponse audio(const QString &path, const HttpRequest &request) const;
    HttpResponse image(const QString &path);
    HttpResponse proxy(const HttpRequest &request);
    // The picture behind a media-host path, with the format its name asks for.
    std::optional<QImage> picture(const QString &path, QByteArray *format, QByteArray *bytes);

    const VaultProfile &m_profile;
    Catalog m_catalog;
    RestTable m_rest;
    QCache<QString, QByteArray> m_encoded; // cost in KiB
    int m_latencyMs = 0;
};
