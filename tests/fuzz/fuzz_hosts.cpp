// A host setting (HRHost, MainHost): its own start page is on the recruitment site, and the
// hosts the account may go to are told without fault.
#include "FuzzInput.h"
#include "SiteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString host = fuzzText(data, size);
    SiteConfig sites = SiteConfig::defaults();
    sites.hrHost = host;
    const QUrl start = sites.hrStartPage();
    const QStringList hosts = sites.recruitmentHosts();
    FUZZ_CHECK(hosts.size() == 2);
    if (start.isValid() && !start.host().isEmpty())
        FUZZ_CHECK(sites.isRecruitmentSite(start));
    // Another host never passes for it.
    FUZZ_CHECK(!sites.isRecruitmentSite(QUrl(QStringLiteral("http://elsewhere.invalid/"))));
    return 0;
}
