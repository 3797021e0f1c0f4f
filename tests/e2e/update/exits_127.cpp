// A program that ends at once with status 127, as one whose library is missing does.
int main() {
    return 127;
}
