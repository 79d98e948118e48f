// Configure-time probe: does a thread-checked program start and run on this machine?
#include <thread>
int main() {
    int value = 0;
    std::thread t([&value] { value = 1; });
    t.join();
    return value == 1 ? 0 : 1;
}
