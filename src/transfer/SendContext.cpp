#include "transfer/SendContext.h"

#include "link/ComPort.h"
#include "transfer/SendState.h"

SendContext::operator LibraryLoad() const {
    SendContext self = *this;
    return LibraryLoad{library,     wordTypes,
                       host,        flags.CancelRequested,
                       com.Boxes(), [self](const std::string& reason) mutable {
                           EndLoad(self, reason); }};
}
