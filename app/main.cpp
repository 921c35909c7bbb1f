#include <cstdio>

int main() {
  std::puts("tamblet client");
  return 0;
}
