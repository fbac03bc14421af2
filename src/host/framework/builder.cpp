#include "framework/builder.h"

#include "framework/z85.h"

namespace quorvel {

Builder Builder::with_defaults() {
    Builder b;
    b.invoke_key_ = draw_invoke_key();
    return b;
}

}  // namespace quorvel
