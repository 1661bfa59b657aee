// KRPanel: the control panel of KRInterface. One copy at a time: a second one
// ends at once when the first one's window exists.
#include "interface/panelblock/PanelProtocol.h"
#include "panel/TForm1.h"
#include "platform/Forms.h"
#include "platform/Window.h"

int main() {
    if (platform::findWindow(kPanelClass, kPanelTitle)) return 0;
    auto form = platform::forms::createForm();
    TForm1 form1(*form);
    if (!form1.create()) return 1;
    return platform::forms::runApplication(*form);
}
