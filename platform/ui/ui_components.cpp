/*
 * Registers the UI component types, from labels and buttons to layout groups, in a single call.
 */
#include "platform/core/reflect.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/horizontal_row.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace echo {

// HorizontalRow and VerticalColumn share a header, so a type needs its own line here even when no
// new include is needed.
void RegisterUiComponents() {
    RegisterComponent<TextLabel>();
    RegisterComponent<Button>();
    RegisterComponent<Image>();
    RegisterComponent<Canvas>();
    RegisterComponent<RectTransform>();
    RegisterComponent<HorizontalRow>();
    RegisterComponent<VerticalColumn>();
    RegisterComponent<InputField>();
    RegisterComponent<Toggle>();
    RegisterComponent<GridLayout>();
}

}  // namespace echo
