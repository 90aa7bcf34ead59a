// Program entry: the Qt application, the one MainModel, the main window and
// the UI loop. The settings are written when the loop has ended, whether
// the window was closed or the process was asked to end (see OrderlyExit).
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "MainModel.h"
#include "OneShotTimer.h"
#include "OrderlyExit.h"
#include "Pool.h"
#include "Window1.h"
#include "styled/MessageBox.h"
#include "styled/Styles.h"
#include "styled/dialog1.h"
#include "styled/dialog2.h"

namespace {

// Runs the settings write when Main leaves, after the UI loop.
struct SaveAtExit {
    MainModel* model;
    ~SaveAtExit() {
        model->SaveConfig();
        OrderlyExit::ExitWorkDone();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    OrderlyExit::QuitOnTerminationRequests(app);
    Pool::Install();

    MainModel::SetViewServices({
        [](QObject* window, const QString& text) {
            CPF_ElementUI::MessageBox::Show(qobject_cast<QWidget*>(window), text);
        },
        [](QObject* window) { new CPF_ElementUI::dialog2(qobject_cast<QWidget*>(window)); },
        [](QObject* window) { new CPF_ElementUI::dialog1(qobject_cast<QWidget*>(window)); },
        [](const QString& address) { return Styles::ResolveResource(address); },
    });

    // Lives until the process ends: pool jobs may still hold it.
    auto* model = new MainModel();
    int code = 0;
    {
        SaveAtExit save{model};
        Window1 window;
        window.setDataContext(model);
        window.show();
        code = app.exec();
        // No pass may start after this point.
        Window1::timer1.reset();
    }
    std::fflush(stdout);
    // The settings are written and every log line is closed; a request in
    // flight may hold a pool thread for seconds more and must not hold up
    // the exit, nor meet static destructors on its way out.
    if (!Pool::WaitForDone(500)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
