/*
 * Links QObject properties and signals by name through the Qt meta-object system. Bind, BindTo and
 * BindCommand look up the names, give up before creating anything if one is unusable, and
 * otherwise hang a small link object on the target or sender. The link's slots do the copying or
 * calling at each signal. As a child the link lives in its parent's thread, so signals raised
 * elsewhere arrive there as queued calls. QPointers let a link outlast the source or context it
 * watches.
 */
#include "Binding.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>

namespace Binding {
namespace {

// The connection point of one binding, a child of the element.
class PropertyLink : public QObject {
    Q_OBJECT

  public:
    PropertyLink(QObject* target, QMetaProperty targetProperty, QObject* source,
                 QMetaProperty sourceProperty, Converter toTarget, Converter toSource)
        : QObject(target),
          target_(target),
          source_(source),
          targetProperty_(targetProperty),
          sourceProperty_(sourceProperty),
          toTarget_(std::move(toTarget)),
          toSource_(std::move(toSource)) {}

  public slots:
    // Reads the current value rather than one carried by the signal, so after several queued
    // signals the later ones just copy the newest value again. The source's getter runs on the
    // element's thread.
    void sourceChanged() {
        if (!source_ || !target_ || updating_) return;
        QVariant value = sourceProperty_.read(source_);
        if (toTarget_) value = toTarget_(value);
        // Writing may raise the target's notify signal at once; updating_ makes targetChanged
        // ignore that echo, which in TwoWay mode would otherwise send the converted value back to
        // the source.
        updating_ = true;
        targetProperty_.write(target_, value);
        updating_ = false;
    }
    void targetChanged() {
        if (!source_ || !target_ || updating_) return;
        QVariant value = targetProperty_.read(target_);
        if (toSource_) value = toSource_(value);
        // An equal value is not written, which spares the source's setter and notify signal.
        if (sourceProperty_.read(source_) == value) return;
        updating_ = true;
        sourceProperty_.write(source_, value);
        updating_ = false;
    }

  private:
    QPointer<QObject> target_;
    QPointer<QObject> source_;
    QMetaProperty targetProperty_;
    QMetaProperty sourceProperty_;
    Converter toTarget_;
    Converter toSource_;
    bool updating_ = false;
};

class ApplyLink : public QObject {
    Q_OBJECT

  public:
    ApplyLink(QObject* target, QObject* source, QMetaProperty sourceProperty,
              std::function<void(const QVariant&)> apply)
        : QObject(target),
          source_(source),
          sourceProperty_(sourceProperty),
          apply_(std::move(apply)) {}

  public slots:
    void sourceChanged() {
        if (source_) apply_(sourceProperty_.read(source_));
    }

  private:
    QPointer<QObject> source_;
    QMetaProperty sourceProperty_;
    std::function<void(const QVariant&)> apply_;
};

class CommandLink : public QObject {
    Q_OBJECT

  public:
    CommandLink(QObject* sender, QObject* context, QByteArray method)
        : QObject(sender), context_(context), method_(std::move(method)) {}

  public slots:
    void fire() {
        // A direct call runs the method on the sender's thread even if context belongs to another
        // one, so the method must cope with that.
        if (context_)
            QMetaObject::invokeMethod(context_, method_.constData(), Qt::DirectConnection);
    }

  private:
    QPointer<QObject> context_;
    QByteArray method_;
};

QMetaProperty FindProperty(const QObject* object, const char* name) {
    const QMetaObject* meta = object->metaObject();
    int index = meta->indexOfProperty(name);
    return index < 0 ? QMetaProperty() : meta->property(index);
}

QMetaMethod Slot(const QObject* link, const char* signature) {
    const QMetaObject* meta = link->metaObject();
    return meta->method(meta->indexOfSlot(signature));
}

}  // namespace

QObject* Bind(QObject* target, const char* targetProperty, QObject* source,
              const char* sourceProperty, Mode mode, Converter toTarget, Converter toSource) {
    if (!target || !source) return nullptr;
    QMetaProperty tp = FindProperty(target, targetProperty);
    QMetaProperty sp = FindProperty(source, sourceProperty);
    if (!tp.isValid() || !sp.isValid()) return nullptr;
    bool toElement = mode != Mode::OneWayToSource;
    bool toModel = mode != Mode::OneWay;
    // TwoWay needs a notify signal on both sides; the one-way modes need one on the side they
    // read.
    if ((toElement && !sp.hasNotifySignal()) || (toModel && !tp.hasNotifySignal())) return nullptr;

    // A child must be created in its parent's thread, so Bind has to be called on the target's
    // thread.
    auto* link = new PropertyLink(target, tp, source, sp, std::move(toTarget), std::move(toSource));
    if (toElement) QObject::connect(source, sp.notifySignal(), link, Slot(link, "sourceChanged()"));
    if (toModel) QObject::connect(target, tp.notifySignal(), link, Slot(link, "targetChanged()"));
    // The first copy comes after the connects, so a change made on another thread in between is
    // still signalled. TwoWay starts from the source, overwriting the element's value.
    if (toElement)
        link->sourceChanged();
    else
        link->targetChanged();
    return link;
}

QObject* BindTo(QObject* target, QObject* source, const char* sourceProperty,
                std::function<void(const QVariant&)> apply) {
    if (!target || !source || !apply) return nullptr;
    QMetaProperty sp = FindProperty(source, sourceProperty);
    if (!sp.isValid() || !sp.hasNotifySignal()) return nullptr;
    auto* link = new ApplyLink(target, source, sp, std::move(apply));
    QObject::connect(source, sp.notifySignal(), link, Slot(link, "sourceChanged()"));
    // apply has already run once when BindTo returns, so whatever it captures must be ready before
    // the call.
    link->sourceChanged();
    return link;
}

bool BindCommand(QObject* sender, const char* signalName, QObject* context,
                 const char* methodName) {
    if (!sender || !context) return false;
    const QMetaObject* cm = context->metaObject();
    bool found = false;
    for (int i = 0; i < cm->methodCount() && !found; ++i) {
        QMetaMethod m = cm->method(i);
        // Qt signals are public too, so they are excluded by type; private, protected or
        // parameterised methods are not found.
        found = m.name() == methodName && m.parameterCount() == 0 &&
                m.access() == QMetaMethod::Public && m.methodType() != QMetaMethod::Signal;
    }
    if (!found) return false;
    // The signal of that name with the fewest arguments ("clicked(bool)" and
    // the like pass arguments that the command does not take).
    const QMetaObject* sm = sender->metaObject();
    QMetaMethod signal;
    for (int i = 0; i < sm->methodCount(); ++i) {
        QMetaMethod m = sm->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == signalName &&
            (!signal.isValid() || m.parameterCount() < signal.parameterCount()))
            signal = m;
    }
    if (!signal.isValid()) return false;
    auto* link = new CommandLink(sender, context, methodName);
    return static_cast<bool>(QObject::connect(sender, signal, link, Slot(link, "fire()")));
}

}  // namespace Binding

#include "Binding.moc"
