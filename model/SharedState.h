// The state the whole process shares: the tables, the settings, the chosen
// champion, the last phase, the main window and the views' services.
#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <string>

#include "ViewServices.h"
#include "link/records/ReferenceTables.h"
#include "link/records/Settings.h"

// The marked players by name.
using PlayerTable = lol::OrderedMap<std::string, Player>;

class SharedState {
  public:
    // The one instance: made at first use and never destroyed, since pool
    // jobs may still read it while the process ends.
    static SharedState& Get();

    // Each value is replaced whole and published atomically; readers get
    // the current one (null: none).
    std::atomic<std::shared_ptr<const PlayerTable>> playerInfo;
    std::atomic<std::shared_ptr<const Hero_ListRootobject>> heroc;
    // The champion the auto-pick takes.
    std::atomic<std::shared_ptr<const HeroInfo>> select;
    std::atomic<std::shared_ptr<const Config>> config;
    std::atomic<std::shared_ptr<const Runeobject>> runList;
    std::atomic<std::shared_ptr<const summonerskillRootobject>> summonerskill;
    // The phase the last polling pass saw.
    std::atomic<std::shared_ptr<const std::string>> thisGameState;

    // The main window; null once Qt has destroyed it.
    QObject* window() const;
    void setWindow(QObject* window);

    // Set on the UI thread before they are used.
    ViewServices views;
    CaptureService capture;

  private:
    SharedState() = default;

    mutable QMutex windowMutex_;
    QPointer<QObject> window_;
};
