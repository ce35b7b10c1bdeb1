// The floor of start-up: a program that does nothing, built and linked as the programs are.
int main() {
  return 0;
}
