#pragma once
// The view services a window test gives the model: the program's own message
// box and resource lookup, nothing else.
#include <QObject>
#include <QString>
#include <QWidget>

#include "MainModel.h"
#include "styled/MessageBox.h"
#include "styled/Styles.h"

namespace testsupport {

inline void UseTestViewServices() {
    MainModel::SetViewServices({
        [](QObject* w, const QString& text) {
            CPF_ElementUI::MessageBox::Show(qobject_cast<QWidget*>(w), text);
        },
        {},
        {},
        [](const QString& address) { return Styles::ResolveResource(address); },
    });
}

}  // namespace testsupport
