// What the model needs of the views without depending on them: callbacks
// that the views fill in and the model calls on the UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The entry point fills these in before the model is created.
struct ViewServices {
    // A toast on the window (UI thread).
    std::function<void(QObject* window, const QString& text)> ShowMessage;
    // The help dialogs over the window (UI thread).
    std::function<void(QObject* window)> ShowSupport;
    std::function<void(QObject* window)> ShowAbout;
    // "res://Tolvane/..." to a path the resource reader opens.
    std::function<QString(const QString& address)> ResolveResource;
};

// A capture of the window to a PDF file: the file it was to be written to
// (empty when none was named) and whether it was.
struct CaptureOutcome {
    bool written = false;
    QString file;
};
// The views' window capture, registered by the window (UI thread).
using CaptureService = std::function<CaptureOutcome(QObject* window)>;
