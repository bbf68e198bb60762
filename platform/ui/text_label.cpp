/*
 * Lists the label's fields for reflection; measuring and drawing are done elsewhere.
 */
#include "platform/ui/text_label.h"

namespace echo {

ECHO_REFLECT(TextLabel, ECHO_FIELD(text), ECHO_FIELD(fontSize), ECHO_FIELD(color), ECHO_FIELD(alignment),
             ECHO_FIELD(bold), ECHO_FIELD(wrap), ECHO_FIELD(autoSize), ECHO_FIELD(shadow))

}  // namespace echo
