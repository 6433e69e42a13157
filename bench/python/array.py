def main():
    a = [0] * 1000001
    for i in range(1, 1000001):
        a[i] = i
    s = 0
    for i in range(1, 1000001):
        s = s ^ a[i]
    return s

print(main())
