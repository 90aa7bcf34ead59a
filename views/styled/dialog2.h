// The instructions dialog: explanation, how-to and sponsorship tabs over the
// dimmed window.
#pragma once

#include "styled/DialogBase.h"

class QTabWidget;
class QTextEdit;

namespace Styles {
class PictureBox;
}

namespace CPF_ElementUI {

class dialog2 : public DialogBase {
    Q_OBJECT

  public:
    // Adds itself over window and opens; it removes itself when closed.
    explicit dialog2(QWidget* window);
    QTabWidget* tabs() const { return tabs_; }
    QTextEdit* explanationBox() const { return explanation_; }
    QTextEdit* howToBox() const { return howTo_; }
    Styles::PictureBox* sponsorPanel() const { return sponsor_; }

  protected:
    void InitializeComponent() override;

  private:
    QTabWidget* tabs_ = nullptr;
    QTextEdit* explanation_ = nullptr;
    QTextEdit* howTo_ = nullptr;
    Styles::PictureBox* sponsor_ = nullptr;
};

}  // namespace CPF_ElementUI
