// A fixed layout of summoner spells, skill order and items with sample
// values; nothing fills it.
#pragma once

#include <QWidget>

class OPGG : public QWidget {
    Q_OBJECT

  public:
    explicit OPGG(QWidget* parent = nullptr);

  protected:
    virtual void InitializeComponent();
    virtual void OnInitialized() {}
    void paintEvent(QPaintEvent*) override;
};
