/*
 * Lists the fields of the row and column components for reflection; no placement is computed here.
 */
#include "platform/ui/horizontal_row.h"

namespace echo {

ECHO_REFLECT(HorizontalRow, ECHO_FIELD(spacing), ECHO_FIELD(padding), ECHO_FIELD(alignment), ECHO_FIELD(fitWidth))
ECHO_REFLECT(VerticalColumn, ECHO_FIELD(spacing), ECHO_FIELD(alignment), ECHO_FIELD(childHeight),
             ECHO_FIELD(background), ECHO_FIELD(backgroundPadding))

}  // namespace echo
