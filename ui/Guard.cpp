/*
 * Runs a handler and turns what it throws into an error box; std::bad_alloc is caught before its
 * base std::exception, which would otherwise take it.
 */
#include "ui/Guard.h"

#include "platform/Errors.h"
#include "ui/MessageBoxes.h"

#include <new>

namespace ui {

void Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const platform::EAbort&) {
    } catch (const platform::Exception& error) {
        ShowErrorBox(error.Message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox("Zu wenig Arbeitsspeicher");
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox("Unbekannter Fehler");
    }
}

} // namespace ui
