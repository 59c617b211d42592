// The floor under avgdev's time: the same input read through the same
// stream extraction, with nothing stored and nothing computed but a sum to
// print, so that the optimiser cannot drop the reads.
#include <cstdint>
#include <iostream>

int main() {
    int count = 0;
    std::cin >> count;
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        std::cin >> value;
        sum += value;
    }
    std::cout << sum << '\n';
}
