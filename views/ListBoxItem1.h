// One row of the champion picker: the champion's name above its id.
#pragma once

#include <QLabel>
#include <QWidget>

#include "link/records/ReferenceTables.h"

class ListBoxItem1 : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE setIsSelected)
    Q_PROPERTY(bool IsMouseOver READ IsMouseOver)

  public:
    explicit ListBoxItem1(const HeroInfo& hero, QWidget* parent = nullptr);

    const HeroInfo& DataContext() const { return hero_; }
    bool IsSelected() const { return selected_; }
    void setIsSelected(bool selected);
    bool IsMouseOver() const { return mouseOver_; }
    // The row's background as its triggers give it now.
    QColor background() const;
    QLabel* nameText() const { return name_; }
    QLabel* idText() const { return id_; }

  protected:
    virtual void InitializeComponent();
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    HeroInfo hero_;
    bool selected_ = false;
    bool mouseOver_ = false;
    QLabel* name_ = nullptr;
    QLabel* id_ = nullptr;
};
