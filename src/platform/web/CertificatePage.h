// The page shown in place of a site whose certificate the engine does not trust, in Chinese: a
// plain warning, the reason, and a link on to the site that accepts that certificate for that
// host for the rest of the run only.
#pragma once

#include <string>

namespace web {

// The reason in words, from the engine's certificate flags (GTlsCertificateFlags).
std::string CertificateErrorReason(unsigned flags);

// The page's markup, UTF-8; address and reason are escaped; continueURL is the link's target.
std::string CertificateErrorPageHtml(const std::string& address, const std::string& reason,
                                     const std::string& continueURL);

}  // namespace web
