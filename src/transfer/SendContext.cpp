/*
 * Turns a send's context into a library load whose failure callback ends that send.
 */
#include "transfer/SendContext.h"

#include "link/ComPort.h"
#include "transfer/SendState.h"

SendContext::operator LibraryLoad() const {
    // The copy holds only references, so the callback needs the objects behind them, not this
    // context.
    SendContext self = *this;
    return LibraryLoad{library,
                       wordTypes,
                       host,
                       flags.CancelRequested,
                       com.Boxes(),
                       [self](const std::string& reason, const std::string& failure) mutable {
                           const SendState& s = self.send;
                           // Worked out before EndLoad, so ending the load cannot shift it.
                           const LineOrigin at{s.SendOrigin.file, s.SendOrigin.line + s.SendPos};
                           EndLoad(self, reason);
                           if (!self.send.FailedDirective)
                               self.send.FailedDirective = DirectiveFailure{at, failure};
                       },
                       send.SendOrigin.file};
}
