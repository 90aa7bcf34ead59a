// The champion picker: a list of every champion with a search box below it.
// The host puts it as the only child of a popup, gives it the full list
// (ItemsClone) and a callback before showing it; a choice hides the popup
// and calls the callback once.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "link/records/ReferenceTables.h"

class QListWidget;

namespace CPF_ElementUI {
class ElTextBox;
}

class SelectHero : public QWidget {
    Q_OBJECT
    Q_PROPERTY(
        QList<HeroInfo> ItemsClone READ ItemsClone WRITE setItemsClone NOTIFY ItemsCloneChanged)
    Q_PROPERTY(QList<HeroInfo> Items READ Items WRITE setItems NOTIFY ItemsChanged)
    Q_PROPERTY(QString NameY READ NameY WRITE setNameY NOTIFY NameYChanged)

  public:
    // Called with the chosen champion, or none when the list holds no
    // selection.
    using HeroCallBack = std::function<void(const std::optional<HeroInfo>&)>;

    explicit SelectHero(QWidget* parent = nullptr);

    QList<HeroInfo> ItemsClone() const { return itemsClone_; }
    void setItemsClone(const QList<HeroInfo>& heroes);
    void setItemsClone(const std::vector<HeroInfo>& heroes);
    QList<HeroInfo> Items() const { return items_; }
    void setItems(const QList<HeroInfo>& heroes);
    HeroCallBack CallBack() const { return callBack_; }
    void setCallBack(HeroCallBack callBack) { callBack_ = std::move(callBack); }
    QString NameY() const { return nameY_; }
    void setNameY(const QString& value);

    bool IsInitialized() const { return initialized_; }
    QListWidget* listBox() const { return list_; }
    CPF_ElementUI::ElTextBox* searchBox() const { return search_; }

    // Whether key occurs in the champion's id, keywords or name (exact,
    // case-sensitive substring; an absent text never matches).
    static bool Matches(const HeroInfo& hero, const QString& key);

  signals:
    void ItemsCloneChanged();
    void ItemsChanged();
    void NameYChanged();

  protected:
    virtual void InitializeComponent();
    virtual void OnInitialized();
    bool event(QEvent* e) override;

  private:
    void FilterHeroes();
    void PickSelectedHero();
    void fillList();

    QList<HeroInfo> itemsClone_;
    QList<HeroInfo> items_;
    HeroCallBack callBack_;
    QString nameY_;
    bool initialized_ = false;
    bool refilling_ = false;
    QListWidget* list_ = nullptr;
    CPF_ElementUI::ElTextBox* search_ = nullptr;
};
