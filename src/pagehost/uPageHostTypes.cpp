#include "pagehost/uPageHostTypes.h"

#include "pagehost/uFrameFactory.h"
#include "pagehost/uStartFrm.h"
#include "pagehost/uURLFrm.h"
#include "platform/rtl/Strings.h"

std::string CutURLField(std::string_view utf8) { return rtl::CutToUtf16Units(utf8, BR_URL_UNITS); }

TBrRecord::TBrRecord() = default;

TBrRecord::~TBrRecord() {
  // The frames take their pages out of the plug, so they go before it.
  URLFrm.reset();
  StartFrm.reset();
  Plug.reset();
}
