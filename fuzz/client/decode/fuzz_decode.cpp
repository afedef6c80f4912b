// Dates, times and padded texts come from received documents: any text must decode to a
// valid value or to "no value", and padding must give exactly the asked width.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/log/text.h"
#include "platform/text/cp949.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromStdString(platform::text::FromCp949(bytes));
    if (!wardbank::DecodeDateYYMMDD(text).isValid()) std::abort();
    if (auto d = wardbank::DecodeDateYYYYMMDD(text); d && !d->isValid()) std::abort();
    if (auto t = wardbank::DecodeTimeHHMMSS(text); t && !t->isValid()) std::abort();
    const int width = size ? data[0] % 40 : 0;
    for (bool left : {true, false}) {
        QString padded = wardbank::PadText(text, width, left);
        if (platform::text::ByteWidth(padded.toStdString()) != static_cast<std::size_t>(width))
            std::abort();
    }
    return 0;
}
