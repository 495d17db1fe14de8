#pragma once

// Runs the demo vault binary on a free loopback port for the length of a test.

#include "catalog/vaultprofile.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class DemoVaultProcess {
public:
    // Starts the vault with "--port 0" plus args and waits up to timeoutMs for it to listen.
    explicit DemoVaultProcess(const QStringList &args = {}, int timeoutMs = 30000);
    ~DemoVaultProcess();
    DemoVaultProcess(const DemoVaultProcess &) = delete;
    DemoVaultProcess &operator=(const DemoVaultProcess &) = delete;

    bool isRunning() const { return !m_base.isEmpty(); }
    QString error() const { return m_error; } // why it did not start; empty when running

    QString baseUrl() const { return m_base; } // "http://127.0.0.1:<port>/"
    QString restBase() const {
        return m_base + QStringLiteral("rest/v1/songs?");
    } // the table's query address
    QString mediaBase() const { return m_base; }
    QString imageProxyBase() const { return m_base + QStringLiteral("_next/image?url="); }
    // The compiled profile with its archive addresses pointed at this process.
    VaultProfile profile() const;

private:
    QProcess m_process;
    QString m_base;
    QString m_error;
};
