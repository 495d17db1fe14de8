#pragma once

// The core's long-lived objects as QML types, so screens declare typed properties and tools
// can check the bindings; the core itself stays free of QML registration.

#include "playback/player.h"
#include "store/appstore.h"
#include "store/whatsnew.h"

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

struct AppStoreForeign {
    Q_GADGET
    QML_FOREIGN(AppStore)
    QML_NAMED_ELEMENT(AppStore)
    QML_UNCREATABLE("the application makes the one store")
};

struct PlayerForeign {
    Q_GADGET
    QML_FOREIGN(Player)
    QML_NAMED_ELEMENT(Player)
    QML_UNCREATABLE("the application makes the one player")
};

struct SleepTimerForeign {
    Q_GADGET
    QML_FOREIGN(SleepTimer)
    QML_NAMED_ELEMENT(SleepTimer)
    QML_UNCREATABLE("the player has the one sleep timer")
};

struct WhatsNewForeign {
    Q_GADGET
    QML_FOREIGN(WhatsNew)
    QML_NAMED_ELEMENT(WhatsNew)
    QML_UNCREATABLE("the store makes the one record of what is new")
};
