def main():
    s = ""
    for i in range(1, 100001):
        s = s + "x"
    return len(s)

print(main())
