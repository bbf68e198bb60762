#include "platform/ui/text_label.h"

namespace echo {

ECHO_REFLECT(TextLabel, ECHO_FIELD(text))

}  // namespace echo
