/*
 * Describe is the factory Qt calls for an object's accessible interface. It chooses the role by
 * the object's dynamic type; the main window's tool buttons get an AccessibleButton, whose press
 * is queued as a click and not run inside the request.
 */
#include "ui/AccessibleRoles.h"

#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <QAccessibleWidget>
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

// Neither TfrmMain nor VideoArea declares Q_OBJECT, so Qt looks them up as "QWidget": tell
// them apart here.
QAccessibleInterface* Describe(const QString&, QObject* object)
{
    if (auto* window = dynamic_cast<TfrmMain*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    if (auto* area = dynamic_cast<VideoArea*>(object))
        return new QAccessibleWidget(area, QAccessible::Animation);
    // Tool buttons in other windows fall through.
    if (auto* button = qobject_cast<QToolButton*>(object); button && dynamic_cast<TfrmMain*>(button->window()))
        return new AccessibleButton(button);
    // Null leaves the object to Qt's other factories and its built-in descriptions.
    return nullptr;
}

} // namespace

void InstallAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(&Describe);
        return true;
    }();
    (void)installed;
}

} // namespace ui
