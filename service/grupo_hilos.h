#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ledra::service {

// A fixed number of threads that run the jobs given to them, in order of
// arrival. The destructor runs what is queued and joins the threads.
class GrupoHilos {
  public:
    explicit GrupoHilos(unsigned hilos);
    ~GrupoHilos();
    GrupoHilos(const GrupoHilos&) = delete;
    GrupoHilos& operator=(const GrupoHilos&) = delete;

    void encargar(std::function<void()> trabajo);

  private:
    void trabajar();

    std::mutex lock_;
    std::condition_variable hayTrabajo_;
    std::deque<std::function<void()>> cola_;
    bool parar_ = false;
    std::vector<std::thread> hilos_;
};

}  // namespace ledra::service
