#include "ui/freshness.h"

namespace ui {

void Freshness::invalidate()
{
    ++generation_;
    set_(false);
}

void Freshness::arrived(quint64 ticket)
{
    if (ticket == generation_)
        set_(true);
}

void Freshness::set_(bool fresh)
{
    if (fresh_ == fresh)
        return;
    fresh_ = fresh;
    Q_EMIT changed(fresh);
}

} // namespace ui
