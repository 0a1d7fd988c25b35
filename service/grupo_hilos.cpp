/*
 * Runs queued jobs on a pool of worker threads. The threads share one mutex-guarded deque, a
 * condition variable and the parar_ flag. encargar appends a job and wakes one worker, and each
 * worker takes jobs from the front. The destructor sets parar_, wakes every worker and joins them.
 */
#include "service/grupo_hilos.h"

namespace ledra::service {

GrupoHilos::GrupoHilos(unsigned hilos) {
    hilos_.reserve(hilos);
    // A request for zero threads still starts one worker.
    for (unsigned i = 0; i < std::max(1u, hilos); ++i)
        hilos_.emplace_back([this] { trabajar(); });
}

GrupoHilos::~GrupoHilos() {
    {
        std::lock_guard g(lock_);
        parar_ = true;
    }
    hayTrabajo_.notify_all();
    for (auto& h : hilos_)
        h.join();
}

void GrupoHilos::encargar(std::function<void()> trabajo) {
    {
        std::lock_guard g(lock_);
        cola_.push_back(std::move(trabajo));
    }
    hayTrabajo_.notify_one();
}

void GrupoHilos::trabajar() {
    for (;;) {
        std::function<void()> t;
        {
            std::unique_lock g(lock_);
            hayTrabajo_.wait(g, [this] { return parar_ || !cola_.empty(); });
            // The queue can be empty after the wait only once parar_ is set, so workers run
            // everything already queued before they return.
            if (cola_.empty())
                return;
            t = std::move(cola_.front());
            cola_.pop_front();
        }
        t();
    }
}

}  // namespace ledra::service
