#include "support/testenv.h"

#include <stdexcept>

namespace testenv {

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("could not create a temporary folder");
}

} // namespace testenv
