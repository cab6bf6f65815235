/* Calls the installed library: the text of an error code comes back. */
#include <Tarvex.h>

#include <stdio.h>

int main(void)
{
    char text[256] = "";
    if (!KMX2_GetErrorInfo(0, 0x10000001, text, sizeof(text)) || text[0] == '\0')
    {
        return 1;
    }
    printf("%s\n", text);
    return 0;
}
