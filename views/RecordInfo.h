// The player pop-up's content: mode tabs, the player's matches of the chosen
// mode (latest last in the client's list, shown first here), the most played
// champion, and the two buttons that post a summary into the chat.
#pragma once

#include <QWidget>
#include <vector>

#include "RecordBoard.h"

class QLabel;
class QListWidget;
class QPushButton;

class RecordInfo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString OftenPlay READ OftenPlay WRITE setOftenPlay NOTIFY OftenPlayChanged)

  public:
    explicit RecordInfo(const RecordPopupRequest& request, QWidget* parent = nullptr);

    // The fields the pop-up's maker sets.
    std::vector<Matchobject> Infoobject1;
    std::shared_ptr<PlayerInfoobject> PlayerInf;
    QString FID, SumID;
    bool IsSendHorse = false;
    int IndexMode = 0;
    std::function<void(int)> SelectD;
    std::function<void(const QString&)> action;

    // The matches listed now.
    const std::vector<Matchobject>& Infoobject() const { return listed_; }
    QString OftenPlay() const { return oftenPlay_; }
    void setOftenPlay(const QString& text);

    QListWidget* modeTabs() const { return modes_; }
    QListWidget* matchList() const { return matches_; }
    QPushButton* sendAllButton() const { return sendAll_; }
    QPushButton* sendFiveButton() const { return sendFive_; }

    void ShowModeMatches();
    void SendAllMatches();
    void SendFiveMatches();

  signals:
    void OftenPlayChanged();

  private:
    void InitializeComponent();
    void OnInitialized();
    void showListed();

    std::vector<Matchobject> listed_;
    QString oftenPlay_;
    QListWidget* modes_ = nullptr;
    QListWidget* matches_ = nullptr;
    QLabel* often_ = nullptr;
    QPushButton* sendAll_ = nullptr;
    QPushButton* sendFive_ = nullptr;
};
