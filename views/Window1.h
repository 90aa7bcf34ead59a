// The main window: the record board or the champion panel, the switches,
// the command buttons, the auto-pick champion's avatar and the status line,
// every value bound to the MainModel by name.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "link/records/ReferenceTables.h"

class MainModel;
class OneShotTimer;
class QLabel;
class QCloseEvent;

namespace Styles {
class PictureBox;
}

class Window1 : public QWidget {
    Q_OBJECT

  public:
    explicit Window1(QWidget* parent = nullptr);
    ~Window1() override;

    // Data and command context of every binding; set before the window is shown.
    void setDataContext(MainModel* model);
    MainModel* DataContext() const { return model_; }

    // The polling timer of the process, made when the window initialises.
    static std::shared_ptr<OneShotTimer> timer1;
    // The champion picker's popup opened last from the avatar.
    QPointer<QWidget> popup;

    // Builds the tree and starts polling; runs once, at the first show
    // (tests may call it earlier).
    void Initialize();

    void SetCustomBackground();
    void ClearCustomBackground();
    void OpenSelectPicker(QWidget* sender);
    void SelectPicked(const std::optional<HeroInfo>& hero);

    // The content below the caption (the root panel) and the status label.
    Styles::PictureBox* rootPanel() const { return root_; }
    QLabel* statusLabel() const { return status_; }

  signals:
    void Closing(QCloseEvent* e);
    void Closed();

  protected:
    virtual void InitializeComponent();
    virtual void OnInitialized();
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QWidget* buildCaption();
    QWidget* buildControlStrip();

    MainModel* model_ = nullptr;
    bool initialized_ = false;
    Styles::PictureBox* root_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* caption_ = nullptr;
    QPoint dragOffset_;
    bool dragging_ = false;
};
