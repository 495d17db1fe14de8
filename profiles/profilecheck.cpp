// Build step: reads a vault profile folder and fails with the offending field named.
#include "catalog/vaultprofile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: aurelin-profile-check <profile folder>\n");
        return 2;
    }
    QString error;
    if (!VaultProfile::load(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "vault profile %s is malformed: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    return 0;
}
