// Bindings of element properties to view-model properties by name, and of
// element events to view-model commands by method name. A source property
// may change on any thread: its notify signal reaches the element's thread
// as a queued call, so the element is only ever touched on its own thread.
#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

namespace Binding {

enum class Mode {
    OneWay,          // source to element
    TwoWay,          // both directions
    OneWayToSource,  // element to source
};

using Converter = std::function<QVariant(const QVariant&)>;

// Binds target's property to source's property. OneWay and TwoWay copy the
// source value at once, OneWayToSource the element's value. The binding
// lives as long as the target (it is a child of it). Null when a property
// is missing or the mode needs a notify signal that the property lacks.
QObject* Bind(QObject* target, const char* targetProperty, QObject* source,
              const char* sourceProperty, Mode mode = Mode::OneWay, Converter toTarget = {},
              Converter toSource = {});

// One way into something that is not a property of the element: apply runs
// on the target's thread with the current value now and after each change.
QObject* BindTo(QObject* target, QObject* source, const char* sourceProperty,
                std::function<void(const QVariant&)> apply);

// When sender raises signalName (e.g. "clicked"), the public method
// methodName of context is invoked on the sender's thread. False when the
// signal or the method does not exist.
bool BindCommand(QObject* sender, const char* signalName, QObject* context, const char* methodName);

}  // namespace Binding
