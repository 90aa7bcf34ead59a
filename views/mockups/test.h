// A fixed item-recommendation board with sample values; nothing fills it.
#pragma once

#include <QWidget>

class test : public QWidget {
    Q_OBJECT

  public:
    explicit test(QWidget* parent = nullptr);
    // Where the item icons come from.
    static QString ItemIconFill(int itemId);

  protected:
    virtual void InitializeComponent();
    virtual void OnInitialized() {}
};
