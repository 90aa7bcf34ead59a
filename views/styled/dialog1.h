// The about dialog: a short text about the program over the dimmed window.
#pragma once

#include "styled/DialogBase.h"

class QTextEdit;

namespace CPF_ElementUI {

class dialog1 : public DialogBase {
    Q_OBJECT

  public:
    // Adds itself over window and opens; it removes itself when closed.
    explicit dialog1(QWidget* window);
    QTextEdit* textBox() const { return text_; }

  protected:
    void InitializeComponent() override;

  private:
    QTextEdit* text_ = nullptr;
};

// A read-only, word-wrapping text of the dialogs.
QTextEdit* MakeHelpTextBox(const QString& text, QWidget* parent);

}  // namespace CPF_ElementUI
