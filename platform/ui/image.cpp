/*
 * Limits the fill fraction both on setting and on reading, because the public field can also be
 * written directly.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace echo {

ECHO_REFLECT(Image, ECHO_FIELD(sprite), ECHO_FIELD(color), ECHO_FIELD(fillAmount), ECHO_FIELD(fillMethod),
             ECHO_FIELD(cornerRadius), ECHO_FIELD(preserveAspect), ECHO_FIELD(raycastTarget),
             ECHO_METHOD(SetFillAmount))

namespace {
float ClampFill(float amount) {
    // NaN compares false with both bounds, so std::clamp would hand it straight back.
    if (std::isnan(amount)) return 0.0f;
    return std::clamp(amount, 0.0f, 1.0f);
}
}  // namespace

void Image::SetFillAmount(float amount) {
    fillAmount = ClampFill(amount);
}

float Image::FillAmount() const {
    return ClampFill(fillAmount);
}

}  // namespace echo
