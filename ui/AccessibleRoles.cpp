#include "ui/AccessibleRoles.h"

#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QToolButton>

namespace ui {

namespace {

class AccessibleButton final : public QAccessibleWidget {
public:
    explicit AccessibleButton(QToolButton* button) : QAccessibleWidget(button, QAccessible::Button) { }

    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            QMetaObject::invokeMethod(widget(), "click", Qt::QueuedConnection);
    }
};

// The first text line, a notification: Qt 6.4 has no announcement and gives AT-SPI no object
// attributes (no "live" region), and screen readers leave a label's changes unspoken unless it
// has the focus, which nothing of the window takes. Orca speaks a notification that shows; the
// window shows it anew for each clip (AnnounceNameLine).
class AccessibleNameLine final : public QAccessibleWidget {
public:
    explicit AccessibleNameLine(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Neither TfrmMain nor VideoArea declares Q_OBJECT, so Qt looks them up as "QWidget": tell
// them apart here.
QAccessibleInterface* Describe(const QString&, QObject* object)
{
    if (auto* window = dynamic_cast<TfrmMain*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    if (auto* area = dynamic_cast<VideoArea*>(object))
        return new QAccessibleWidget(area, QAccessible::Animation);
    if (auto* button = qobject_cast<QToolButton*>(object); button && dynamic_cast<TfrmMain*>(button->window()))
        return new AccessibleButton(button);
    if (auto* label = qobject_cast<QLabel*>(object);
        label && label->objectName() == QLatin1String("lName") && dynamic_cast<TfrmMain*>(label->window()))
        return new AccessibleNameLine(label);
    return nullptr;
}

} // namespace

void AnnounceNameLine(QLabel* line)
{
    QAccessibleEvent shown(line, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void InstallAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(&Describe);
        return true;
    }();
    (void)installed;
}

} // namespace ui
