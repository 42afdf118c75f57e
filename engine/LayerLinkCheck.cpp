// Linked with the whole of one lower layer and nothing above it: the link fails when that layer calls up.
int main()
{
    return 0;
}
